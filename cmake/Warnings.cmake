# Our own code builds with every warning as an error; third-party headers come in as
# SYSTEM includes through the dep:: targets, so their warnings never stop the build.
# g++ 12 reports -Wrestrict inside std::string concatenation at -O3 where no overlap
# can happen (a known false positive of that compiler), so that one warning is off.
function(citydrive_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()
