// Image files named on the command line, for sum (and whatever else reads
// an image back): one function, so that the reader behind it can change.
#pragma once

#include <string>

#include "progdata/eprom_image.h"
#include "progdata/image_file.h"

// False after a message naming the file.
bool ReadImageFile(const std::string& path, ImageFormat format, EpromBytes& image);
