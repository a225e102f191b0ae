#include "results/ranking.h"
#include "entries/bibs.h"
#include "books/orderbook.h"
