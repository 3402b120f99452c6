# Library sources compiled alone rather than in a unity batch, because a name
# they keep to themselves (a helper in an unnamed namespace, a file-static
# constant) is also used by another source of the same library. Paths from the top.
set(KALDRA_SOLO_LIBS
  # Weak declarations of functions that another source of the library defines.
  image/image/ops/src/ImageOpRegistry.cpp
  image/imageformats/lib/src/QORPixmapRegistry.cpp
  # With every member in one batch, clang finds a private field unused.
  common/curves/sets/src/SquidgeTable.cpp
)
