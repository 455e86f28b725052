# Default GPU architectures of the CUDA build, chosen before CUDA is enabled.
#
# The product is built as machine code for compute capabilities 5.0, 5.2,
# 6.1, 7.0, 7.5, 8.0, 8.6 and 8.9 and as PTX for 5.0, 5.2, 6.0 and 6.1. A
# toolkit supports only some of them (CUDA 13 dropped everything below 7.5),
# so the default is that list restricted to what `nvcc --list-gpu-arch`
# names; when no PTX architecture of the list survives, the newest remaining
# architecture also gets PTX so that later GPUs can still run the code.
# An explicit -DCMAKE_CUDA_ARCHITECTURES=... (or CUDAARCHS) wins.

set(QUOR_CUDA_REAL_ARCHITECTURES 50 52 61 70 75 80 86 89)
set(QUOR_CUDA_PTX_ARCHITECTURES 50 52 60 61)

function(quor_default_cuda_architectures)
  if(CMAKE_CUDA_ARCHITECTURES OR DEFINED ENV{CUDAARCHS})
    return()
  endif()

  # Find nvcc as enable_language(CUDA) will: the given compiler, CUDACXX,
  # PATH, or the toolkit's usual place.
  if(CMAKE_CUDA_COMPILER)
    set(nvcc "${CMAKE_CUDA_COMPILER}")
  elseif(DEFINED ENV{CUDACXX})
    set(nvcc "$ENV{CUDACXX}")
  else()
    find_program(QUOR_NVCC_PROGRAM nvcc PATHS /usr/local/cuda/bin)
    if(NOT QUOR_NVCC_PROGRAM)
      return()  # enable_language(CUDA) reports the missing compiler
    endif()
    set(nvcc "${QUOR_NVCC_PROGRAM}")
    set(CMAKE_CUDA_COMPILER "${nvcc}" CACHE FILEPATH "CUDA compiler")
  endif()

  execute_process(COMMAND "${nvcc}" --list-gpu-arch
                  OUTPUT_VARIABLE listed RESULT_VARIABLE failed ERROR_QUIET)
  set(supported "")
  if(NOT failed)
    string(REGEX MATCHALL "compute_[0-9]+" names "${listed}")
    foreach(name IN LISTS names)
      string(REPLACE "compute_" "" number "${name}")
      list(APPEND supported ${number})
    endforeach()
  endif()
  if(NOT supported)
    # An nvcc without --list-gpu-arch is old enough to support the whole list.
    set(supported ${QUOR_CUDA_REAL_ARCHITECTURES} ${QUOR_CUDA_PTX_ARCHITECTURES})
  endif()

  set(real "")
  set(ptx "")
  foreach(arch IN LISTS QUOR_CUDA_REAL_ARCHITECTURES)
    if(arch IN_LIST supported)
      list(APPEND real ${arch})
    endif()
  endforeach()
  foreach(arch IN LISTS QUOR_CUDA_PTX_ARCHITECTURES)
    if(arch IN_LIST supported)
      list(APPEND ptx ${arch})
    endif()
  endforeach()
  if(NOT real)
    # A toolkit newer than every listed architecture: its oldest one.
    list(SORT supported COMPARE NATURAL)
    list(GET supported 0 oldest)
    set(real ${oldest})
  endif()
  if(NOT ptx)
    list(SORT real COMPARE NATURAL)
    list(GET real -1 newest)
    set(ptx ${newest})
  endif()

  set(all ${real} ${ptx})
  list(REMOVE_DUPLICATES all)
  list(SORT all COMPARE NATURAL)
  set(architectures "")
  foreach(arch IN LISTS all)
    if(arch IN_LIST real AND arch IN_LIST ptx)
      list(APPEND architectures ${arch})  # machine code and PTX
    elseif(arch IN_LIST real)
      list(APPEND architectures ${arch}-real)
    else()
      list(APPEND architectures ${arch}-virtual)
    endif()
  endforeach()
  set(CMAKE_CUDA_ARCHITECTURES "${architectures}" CACHE STRING
      "GPU architectures of the CUDA build (default: the product's list that nvcc supports)")
  message(STATUS "CUDA architectures: ${architectures}")
endfunction()
