# The running build's identity and the production update places are build
# settings; an empty feed host or key gives a build whose updater is
# unavailable ("Update feed unavailable for this build").
set(VORNA_BUILD_NUMBER "42" CACHE STRING "Build number of this release")
set(VORNA_UPDATE_KEYS "" CACHE STRING "Built-in update feed keys (standard Base64, separated by commas)")
set(VORNA_UPDATE_SERVICE_HOST "" CACHE STRING "Host of the update policy service")
set(VORNA_UPDATE_DOWNLOAD_HOST "" CACHE STRING "Host that serves the update feed and packages")
set(VORNA_DOWNLOAD_PAGE "" CACHE STRING "Address of the download page the update window opens")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/platform/update/build_settings.h CONTENT [[
// Generated when the build was configured.
#pragma once
#define VORNA_RUNNING_VERSION "@PROJECT_VERSION@"
#define VORNA_RUNNING_BUILD "@VORNA_BUILD_NUMBER@"
#define VORNA_BUILT_IN_UPDATE_KEYS "@VORNA_UPDATE_KEYS@"
#define VORNA_UPDATE_SERVICE_HOST "@VORNA_UPDATE_SERVICE_HOST@"
#define VORNA_UPDATE_DOWNLOAD_HOST "@VORNA_UPDATE_DOWNLOAD_HOST@"
#define VORNA_DOWNLOAD_PAGE "@VORNA_DOWNLOAD_PAGE@"
]] @ONLY)
