# Read by the SDK's toolchain file after CMake's platform files: the
# handheld has no shared libraries, so that add_library(... SHARED) builds a
# static one.
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
