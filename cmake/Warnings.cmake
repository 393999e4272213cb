# Warnings for the project's own targets; linked PRIVATE so they never leak to users of a target.
add_library(migrar_warnings INTERFACE)
add_library(Migrar::Warnings ALIAS migrar_warnings)
option(MIGRAR_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(MSVC)
  target_compile_options(migrar_warnings INTERFACE /W4 $<$<BOOL:${MIGRAR_WARNINGS_AS_ERRORS}>:/WX>)
else()
  target_compile_options(migrar_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    $<$<BOOL:${MIGRAR_WARNINGS_AS_ERRORS}>:-Werror>)
endif()
