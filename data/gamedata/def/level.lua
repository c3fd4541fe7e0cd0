-- Level entity definitions: one a class, named as the class.
Def = Def or {}
