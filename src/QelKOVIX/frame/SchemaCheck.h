// Every header of QelKOVIX includes this. In a host, it ties each source to the library that was
// generated from the same schema as the headers: with another, the loader refuses to start the host
// ("undefined symbol: QelKOVIX_schema_..."), before any class is used. It keeps the library linked,
// too, where the host uses no symbol of it but creates its entities by name.
#pragma once

// The build defines this while it compiles the library, whose sources need no tie to themselves,
// and so are not compiled again for the fingerprint, which changes with every change of a header.
// No name of a schema, all in upper or all in lower case, meets it.
#ifndef QelKOVIX_BUILDING_LIBRARY
#include <QelKOVIX/frame/SchemaFingerprint.h>
#endif
