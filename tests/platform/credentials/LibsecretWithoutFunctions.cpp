// Stands in for a libsecret that cannot serve: of the functions the credential store needs it
// has one, and none of GIO's, since it depends on nothing.
extern "C" void secret_password_free(char*) {}
