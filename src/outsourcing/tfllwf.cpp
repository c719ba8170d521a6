#include "outsourcing/tfllwf.h"
