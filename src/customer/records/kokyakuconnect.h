#pragma once
// Connects the customer editors to the customer main window: fills
// Module2::kokyakuLink() from kokyaku and the list procedures of Module2 (the
// window runs it when it is built; the link only reaches the window while it is
// loaded).
namespace Module2 {
void connectKokyakuLink();

// Fills the customer window's hooks table (kokyaku::hooks()) with the editors,
// the settings form and the information window of this library. Called once at
// start-up by main, after Module2::registerKokyakuWindow.
void registerKokyakuRecords();
}  // namespace Module2
