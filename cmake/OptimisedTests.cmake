# Test sources whose own reference computations (exhaustive sweeps over every
# level, colour or divisor, exact-area clipping) are most of their run time: at
# -O0, and above all under a sanitizer, their unoptimised loops took minutes
# where the code under test took seconds. They are compiled at -O1, each alone
# and without the shared precompiled header, which was made for -O0. Paths from
# the top.
set(KALDRA_OPTIMISED_TESTS
  common/colcorrect/pixmod/lib/tests/test_colour_modifiers.cpp
  common/colcorrect/pixmod/lib/tests/test_svrgba_graph.cpp
  image/tests/core/test_run_length_rows.cpp
  image/tests/pixmap/test_simd_levels.cpp
  kaldra_plugins/filters/tests/test_sinc_blur.cpp
  kaldra_plugins/vector/render/aaimager/tests/test_aa_imager.cpp
  kaldra_plugins/vector/render/aaimager/tests/test_reference_coverage.cpp
  kaldra_plugins/vector/render/aaimager/tests/test_straight_rows.cpp
  riredidava/tpdrawpal/tests/test_exact_division.cpp
  riredidava/tprender/tests/test_renderer.cpp
)
