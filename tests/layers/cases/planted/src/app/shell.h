#include "results/ranking.h"
#include "entries/bibs.h"
