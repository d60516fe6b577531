#include "convert/runstate.h"
