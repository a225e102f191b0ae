#include "entries/bibs.h"
#include "meetdb/session.h"
#include "services/signup.h"
