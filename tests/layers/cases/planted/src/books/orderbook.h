#include "results/ranking.h"
#include "scheduling/heats.h"
#include "documents/markup.h"
#include "services/signup.h"
