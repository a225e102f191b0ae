#include "results/ranking.h"
#include "books/orderbook.h"
