#pragma once
// Connects the customer editors to the customer main window: fills
// Module2::kokyakuLink() from kokyaku and the list procedures of Module2. Call
// once at start-up (the link only reaches the window while it is loaded).
namespace Module2 {
void connectKokyakuLink();
}
