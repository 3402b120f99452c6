# OpenCV's core and imgproc (only those two are linked), for benchmarks and
# tests that compare with it. Debian's core and imgproc development packages
# ship no pkg-config file (the whole libopencv-dev does), so the headers and
# libraries are looked up too. kaldra_use_opencv links them privately into the
# target and defines the given name as 1; a target without OpenCV is left as is.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(OPENCV QUIET opencv4)
endif()
find_path(KALDRA_OPENCV_INCLUDE opencv2/core.hpp HINTS ${OPENCV_INCLUDE_DIRS} PATH_SUFFIXES opencv4)
find_path(KALDRA_OPENCV_CONFIG_INCLUDE opencv2/cvconfig.h HINTS ${OPENCV_INCLUDE_DIRS}
  PATH_SUFFIXES opencv4 ${CMAKE_LIBRARY_ARCHITECTURE}/opencv4)
find_library(KALDRA_OPENCV_CORE opencv_core HINTS ${OPENCV_LIBRARY_DIRS})
find_library(KALDRA_OPENCV_IMGPROC opencv_imgproc HINTS ${OPENCV_LIBRARY_DIRS})
if(KALDRA_OPENCV_INCLUDE AND KALDRA_OPENCV_CONFIG_INCLUDE AND KALDRA_OPENCV_CORE AND KALDRA_OPENCV_IMGPROC)
  set(KALDRA_OPENCV_FOUND TRUE)
else()
  set(KALDRA_OPENCV_FOUND FALSE)
endif()

function(kaldra_use_opencv target definition)
  if(NOT KALDRA_OPENCV_FOUND)
    return()
  endif()
  target_include_directories(${target} SYSTEM PRIVATE ${KALDRA_OPENCV_INCLUDE} ${KALDRA_OPENCV_CONFIG_INCLUDE})
  target_link_libraries(${target} PRIVATE ${KALDRA_OPENCV_IMGPROC} ${KALDRA_OPENCV_CORE})
  target_compile_definitions(${target} PRIVATE ${definition}=1)
endfunction()
