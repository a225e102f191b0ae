#include "results/ranking.h"
#include "entries/bibs.h"
#include "services/signup.h"
#include "books/orderbook.h"
