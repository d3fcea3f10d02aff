// Numbers of the browser's own pictures' script: the labels the keyword
// window writes beside its buttons' pictures.
#pragma once

#define IDS_KEYWORD_NEW_LABEL 13010
#define IDS_KEYWORD_DELETE_LABEL 13011
