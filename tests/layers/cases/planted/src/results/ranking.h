#include "entries/bibs.h"
#include "meetdb/session.h"
#include "books/orderbook.h"
#include "services/signup.h"
