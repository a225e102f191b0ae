#include "results/ranking.h"
#include "setup/groups.h"
