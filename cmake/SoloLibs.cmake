# Library sources compiled alone rather than in a unity batch, because a name
# they keep to themselves (a helper in an unnamed namespace, a file-static
# constant) is also used by another source of the same library. Paths from the top.
set(KALDRA_SOLO_LIBS
)
