#pragma once

namespace shell {
// Registers the pictures compiled into the program (safe to call more than once).
void initResources();
}  // namespace shell
