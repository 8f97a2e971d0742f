// The workbench core library; its modules sit beside this file.
