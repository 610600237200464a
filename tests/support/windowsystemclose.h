#pragma once

class QWidget;

// Closes a shown top-level widget the way the window system does (title-bar button): the widget
// gets a spontaneous close event. Returns whether the widget accepted it and is now hidden.
bool closeFromWindowSystem(QWidget *widget);
