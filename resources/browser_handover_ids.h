// Numbers of the browser's hand-over commands that the browser core's script
// does not have: the registered applications' menu and the commands' texts.
#pragma once

#define ID_REGISTERED_APP_FIRST 33111 // .. 33120, one a registered application
#define IDS_SHOW_CONVERTED_FOLDER 11506 // %s the folder the photos were converted into
#define IDS_MEDIA_SERVER_NO_COPY 11708
#define IDS_ONE_PHOTO_ONLY 11716
#define IDS_NO_REGISTERED_APPS 11717 // the registered applications' submenu while it has none
#define IDS_SIBLING_NOT_INSTALLED 11740 // %s the suite program's name
