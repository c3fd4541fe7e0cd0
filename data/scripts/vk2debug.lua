-- Start-up script of the game logic: developer helpers.
vk2debug = vk2debug or {}
