set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

find_program(CCACHE ccache)
if(CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # Relative paths let every checkout on a machine share one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()

# Some scale comparisons come out differently under fused multiply-add.
add_compile_options(-ffp-contract=off)

set(QUARNEL_WARNINGS -Wall -Wextra -Wshadow -Werror -Wno-psabi)
if(CMAKE_CXX_COMPILER_ID STREQUAL Clang)
  # Tables computed by the compiler take more steps than clang allows by default.
  add_compile_options(-fconstexpr-steps=200000000)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
  # g++ 12 raises it falsely inside std::string.
  list(APPEND QUARNEL_WARNINGS -Wno-restrict)
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
