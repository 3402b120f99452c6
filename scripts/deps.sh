# Debian packages the build and tests need; installed only when missing.
KALDRA_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
  libbenchmark-dev ccache lld libpixman-1-dev libtiff-dev libjpeg62-turbo-dev
  libtiff-tools libjpeg-turbo-progs netpbm pkg-config
  qt6-base-dev qt6-base-dev-tools fonts-liberation  # the window toolkit (uic for a benchmark form); a metric-stable font for its tests
  libcereal-dev libboost-serialization-dev  # serialization peers of the benchmarks
  libagg-dev libcairo2-dev libopencv-core-dev libopencv-imgproc-dev libvips-dev  # raster and pixel peers of the benchmarks
  libgraphviz-dev  # the layered layout the auto layout is measured beside
  libsndfile1-dev libsoxr-dev ffmpeg  # sound peers of the benchmarks; ffprobe checks the movies the tests write
  qt6-multimedia-dev  # the audio sink that plays sound columns
  libfreetype-dev  # glyph outlines of text levels
  fonts-urw-base35 fonts-dejavu-core groff t1utils  # the PostScript interpreter's Type 1 and TrueType fonts; groff writes the text EPS compared with Ghostscript, t1utils the PFB conversion's peer
  xvfb xauth  # a display for the sample run on machines without one
  qt6-qpa-plugins libqt6printsupport6 fonts-liberation2 poppler-utils  # printing canvases to PDF, checked by pdfinfo and pdftoppm
  ghostscript  # the outside reference the EPS import's renderings and benchmark are compared with
  libqt6opengl6-dev libqt6openglwidgets6 libosmesa6-dev libglu1-mesa-dev libfontconfig-dev)  # OpenGL canvases and their bitmap fonts; off-screen renders on Mesa's software renderer

install_deps() {
  local missing=()
  for p in "${KALDRA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  fi
}
