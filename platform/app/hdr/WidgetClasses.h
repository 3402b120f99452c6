// Widgets made by window-class name, as dialog templates and panels name
// their custom controls ("QORColourWellHWND", "GraphicCanvasHWND").
#pragma once
#include <QString>

class QWidget;

using WidgetMaker = QWidget* (*)(QWidget* parent);

// False when the name is empty, the maker null, or the name already taken by
// another maker.
bool register_widget_class(const QString& name, WidgetMaker maker);
// A new widget of the class, or null for a name not registered.
QWidget* make_widget_of_class(const QString& name, QWidget* parent);
