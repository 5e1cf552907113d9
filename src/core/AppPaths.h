#pragma once

#include <QString>

namespace core {

// The program folder, with a trailing "/": $CORVEX_HOME when set, else the folder of the
// executable. Relative file names of the program (network.ini, data/jxlib, bmp/) start here.
QString ProgramFolder();
// Tests and tools point the program folder elsewhere; an empty path returns to the default.
void SetProgramFolder(const QString& folder);

// The registry stand-in: $CORVEX_REGISTRY when set, else ~/.config/Corvex/registry.ini.
QString RegistryFilePath();
void SetRegistryFilePath(const QString& path);

} // namespace core
