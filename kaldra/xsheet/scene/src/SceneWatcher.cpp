/*
 * Gives the watcher base class its one out-of-line destructor definition.
 */
#include "SceneWatcher.h"

SceneWatcher::~SceneWatcher() = default;
