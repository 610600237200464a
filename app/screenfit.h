#pragma once

class QScrollArea;
class QWidget;

// Dialogs that fit the screen they open on, from a 1024 x 768 laptop and a 4K screen at 300 % (1280 x 720 logical) to
// a large office screen: a dialog never opens larger than the available area. Columns too wide for the screen stand
// one above the other, and a form that still cannot fit scrolls up and down in its place while the dialog's buttons
// stay in view; it never scrolls sideways, so no control is cut.
namespace ScreenFit
{

// Fits every dialog the application shows from now on (message boxes size themselves). The program calls it once
// at start-up.
void install();

// Puts body, a widget placed in its parent's layout, into a frameless scroll area in the same place, and returns the
// area. The area asks for the body whole and scrolls it up and down only: it is never narrower than the body needs.
// A dialog whose form is too tall for the screen and has no such area gets one by itself, around everything above
// its row of buttons; a dialog whose buttons lie among its controls names its bodies with this.
QScrollArea *scrollBody(QWidget *body);

// Marks a widget that draws what it shows scaled to its size (a picture): where the screen is too small for the
// minimum size it was given, the fit lowers that minimum as far as needed, to no less than half of it.
void shrinkable(QWidget *widget);

// The room a window manager's title bar and frame take above and around a dialog, in logical pixels.
constexpr int kFrameRoom = 32;
constexpr int kBorderRoom = 4;

} // namespace ScreenFit
