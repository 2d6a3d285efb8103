#include "BNetStream.h"

BNetStream::~BNetStream() = default;
