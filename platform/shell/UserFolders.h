// The user's folders as the desktop names them (XDG base and user directories):
// documents, pictures and the per-user application data.
//
// Private to the platform layer: the special folders of the shell are these.
#pragma once

#include <string>

namespace lum::shell::UserFolders {

// $HOME (empty when unknown).
std::string Home();
// $XDG_DATA_HOME, else $HOME/.local/share.
std::string DataHome();
// The XDG user directory of that kind ("DOCUMENTS", "PICTURES"): the variable
// XDG_<kind>_DIR, else its line in $XDG_CONFIG_HOME/user-dirs.dirs, else the
// given default below $HOME. Empty when there is no home.
std::string UserDir(const char* kind, const char* defaultName);

} // namespace lum::shell::UserFolders
