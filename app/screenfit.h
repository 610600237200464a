#pragma once

class QDialog;
class QScrollArea;
class QWidget;

// Dialogs that fit the screen they open on: on a field laptop (1366 x 768) a tall form scrolls in its place while
// the dialog's buttons stay in view, and on a large screen it opens as large as the form asks.
namespace ScreenFit
{

// Puts body, a widget placed in its parent's layout, into a frameless scroll area in the same place, and returns
// the area. Call it once the body is built.
QScrollArea *scrollBody(QWidget *body);

// When the dialog shows, it takes the size its layout asks with every scrolled body unscrolled, bounded by the
// available area of its screen less the room of a title bar; Qt then places it within that area.
void fitToScreen(QDialog *dialog);

// The room a window manager's title bar and frame take above and around a dialog, in logical pixels.
constexpr int kFrameRoom = 32;

} // namespace ScreenFit
