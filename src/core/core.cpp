// Engine core library.
