#pragma once
// Keyboard conventions of the entry windows, and input-method modes per field.
//
//   ui::enterMovesFocus(this);          // after building the controls of an editor
//   ui::fullWidthSpaceToggles(this);
//   ui::setImeMode(txtkokyaku[0], ui::ImeMode::HalfKatakana);
//   ui::onKeyPress(txtkokyaku[0], [this](ui::KeyArgs& k) {   // a field's own handler
//       if (k.isEnter()) { replayReading(); k.key = 0; k.text.clear(); }
//   });
//
// A field's own handlers (onKeyDown / onKeyPress) run first, the conventions after them
// on what the handlers left: a handler that swallows Enter keeps the focus where it is.
#include <QWidget>
#include <functional>

#include "platform/ui/form.h"

class QKeyEvent;

namespace ui {

// Enter (and the keypad's Enter) in a field of the form moves the focus to the next
// field in tab order, skipping disabled and hidden ones, and the field reached shows its
// focus frame as after Tab; Enter never types a line break, also not in a multi-line box,
// where Ctrl+Enter and Shift+Enter type one. On a push button Enter clicks it. Fields are text boxes,
// combo boxes, spin and date boxes, check boxes and option buttons present when called.
void enterMovesFocus(QWidget* form);

// A full-width space (U+3000) typed on a check box of the form toggles it instead of
// being typed; the half-width space keeps its usual effect.
void fullWidthSpaceToggles(QWidget* form);

// Moves the focus from a field to the next one in tab order; returns the new field
// (null when there is none).
QWidget* focusNextField(QWidget* from);

// A field's own key handlers, run before the field sees the key (after the form's key
// preview). onKeyDown: set key = 0 to keep the key from the field (a character it types
// still arrives); onKeyPress runs for keys that type a character (Enter is "\r"):
// clear text to swallow it.
void onKeyDown(QWidget* field, std::function<void(KeyArgs&)> handler);
void onKeyPress(QWidget* field, std::function<void(KeyArgs&)> handler);

// Input-method mode of a field. Linux input methods take hints, not commands, so:
//   Hiragana      input method enabled, no Latin hint (the method's own default mode);
//   Off           input method enabled, hinted Latin-preferred and no prediction
//                 (ImhPreferLatin | ImhNoPredictiveText), as for numbers and addresses;
//   HalfKatakana  as Hiragana: no input method hint exists for half-width katakana;
//   Disabled      input method detached (Qt::WA_InputMethodEnabled off), as date pickers.
// The mode is also kept as the widget's dynamic property "imeMode" ("hiragana", "off",
// "halfKatakana", "disabled"), which imeMode() reads back.
enum class ImeMode { NoControl, Hiragana, Off, HalfKatakana, Disabled };
void setImeMode(QWidget* field, ImeMode mode);
ImeMode imeMode(const QWidget* field);

namespace detail {
// Whether Enter in this field moves the focus (enterMovesFocus) rather than typing.
bool enterMoves(const QWidget* field);
// Delivers to target what key handlers left of an event (see KeyArgs), with busy set
// meanwhile. Returns true when the original event must go no further (it was swallowed,
// replaced, or delivered here), false to let it pass on its way. An untouched event is
// passed on, or delivered here when redeliverUntouched (so it reaches the handlers once).
bool deliverRest(QWidget* target, QKeyEvent* original, const KeyArgs& args, bool& busy,
                 bool redeliverUntouched);
}  // namespace detail

}  // namespace ui
