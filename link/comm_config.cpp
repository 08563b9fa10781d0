#include "link/comm_config.h"

// All zero until the configuration file loader fills it at start-up.
CommConfig commConfig;
