// The node library of the image nodes: creates the image data record,
// registers the output, image and camera part node types and the image
// operations of the transform nodes. The application starts it after the
// affine node library and before the structural node library.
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

// Makes the scene's image assets register their files with the bitmap
// providers of the raster image node's eight variants.
void install_raster_image_provider_hooks();

// Builds the library once, for the process, installing the affine node
// library first; later calls return at once.
void image_nodes_start_up();
