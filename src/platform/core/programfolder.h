#pragma once
#include <QString>

namespace core {

// The folder the program runs from, without a trailing separator. Everything the
// program keeps (catalogue, data folders, templates, menu.ini, help, settings)
// lies here. Tests point it at a temporary folder.
QString programFolder();
void setProgramFolder(const QString& folder);

// programFolder() + "/" + relative
QString programPath(const QString& relative);

// The folders of the two kinds of data file, spelt once.
inline constexpr const char* kCustomerFolder = "Varlo";
inline constexpr const char* kRepairFolder = "Care";

}  // namespace core
