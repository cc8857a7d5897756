#pragma once
// The import frames of the conversion window (modes 1 and 2): choosing the
// previous version's installation, picking one of its data files behind its
// lock password, and the import itself with its name prompt, status line,
// progress bar and completion message. Attached to `convert` through its hooks.
namespace conversion {

// Fills convert::hooks() for frames 1 and 2 (main.cpp, before the window is made).
void registerPreviousVersionImport();

}  // namespace conversion
