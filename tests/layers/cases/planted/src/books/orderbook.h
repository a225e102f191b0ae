#include "results/ranking.h"
#include "scheduling/heats.h"
