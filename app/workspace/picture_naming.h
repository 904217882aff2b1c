// Names derived from a dropped picture's path: the picture's name, its extension
// and the keys its uploads are stored under. Texts are in code page 936.

#ifndef TESSELLON_APP_WORKSPACE_PICTURE_NAMING_H_
#define TESSELLON_APP_WORKSPACE_PICTURE_NAMING_H_

#include "codec/text.h"

namespace tessellon {

// The file-name part of `path` (the text after its last separator: "/", and on
// Windows "\" too), whole or without its extension. A path that ends in a
// separator gives the empty text. Elsewhere "\" is a character of the name, as
// the file system has it.
Text SplitFileName(const Text& path, bool whole);

// The extension of the file name of `path`: from its last dot to the end, dot
// included (".jpeg" for photo.jpeg); empty for a name without a dot.
Text PictureExtension(const Text& path);

// The key of the whole picture: name and extension.
Text WholePictureKey(const Text& pictureName, const Text& extension);

// The key of strip `index` (counted from 1): name, "_", index, extension.
Text StripKey(const Text& pictureName, int index, const Text& extension);

// The name of the folder, inside the working folder, that holds the strips of
// the picture `pictureName`: the name itself, or "_" before it when the name is
// empty or only dots ("", ".", "..", "...") and would otherwise name the working
// folder or one above it. A picture's name never holds a separator of the
// system ("\" is none outside Windows), so the folder is always a child of the
// working folder. The keys keep the picture's name.
Text StripFolderName(const Text& pictureName);

// The strip count proposed for a picture `height` pixels high: 1 up to 500,
// otherwise floor(height / 500) + 1.
int ProposeSliceCount(long long height);

}  // namespace tessellon

#endif  // TESSELLON_APP_WORKSPACE_PICTURE_NAMING_H_
