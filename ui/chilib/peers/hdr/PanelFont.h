// The one font of every panel control except canvases: a metric-stable sans
// at 8 points, made once per process.
#pragma once
#include <QFont>

const QFont& panel_font();
