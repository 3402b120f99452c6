// The node library of the image nodes: creates the image data record and
// registers the image node types. The application starts it after the affine
// node library and before the structural node library.
#pragma once

class ClassRegistrar;

class ImageNodeLibrary {
public:
    ImageNodeLibrary();
    ImageNodeLibrary(const ImageNodeLibrary&) = delete;
    ImageNodeLibrary& operator=(const ImageNodeLibrary&) = delete;
    ~ImageNodeLibrary();

private:
    ClassRegistrar* registrar_;  // owned; the descriptors outlive it
};

// Builds the library once, for the process; later calls return at once.
void image_nodes_start_up();
