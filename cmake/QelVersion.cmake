# The version of the libraries, and of the qelgen that writes their sources: the project and
# qelgen's own build both include this file. docs/architecture.md says when it changes.
set(QEL_VERSION 0.5.0)
