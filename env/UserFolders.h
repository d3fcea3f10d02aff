// The user's folders as the desktop names them (XDG base and user directories):
// documents, pictures and the per-user application data.
#pragma once

#include <string>

namespace UserFolders {

// $HOME (empty when unknown).
std::string Home();
// $XDG_DATA_HOME, else $HOME/.local/share.
std::string DataHome();
// The XDG user directory of that kind ("DOCUMENTS", "PICTURES"): the variable
// XDG_<kind>_DIR, else its line in $XDG_CONFIG_HOME/user-dirs.dirs, else the
// given default below $HOME. Empty when there is no home.
std::string UserDir(const char* kind, const char* defaultName);

}
