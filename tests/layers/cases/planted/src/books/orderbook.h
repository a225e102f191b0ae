#include "documents/markup.h"
#include "services/signup.h"
